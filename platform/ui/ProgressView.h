/*
 * Two simple views, each keeping its state private behind setters: a progress fraction for the
 * bar, and a style and an animating flag for the indicator.
 */
#pragma once
// A progress bar and a spinning activity indicator.
#include "platform/ui/View.h"

namespace ui {

class ProgressView : public View {
    QB_UI_VIEW_CLASS(ProgressView)
public:
    using View::View;
    // Always in [0, 1], because setProgress clamps it.
    double progress() const { return progress_; }
    void setProgress(double p, bool animated = false);
    void describe(os::Value& out) const override;
    Color progressTintColor, trackTintColor;

private:
    double progress_ = 0;
};

class ActivityIndicatorView : public View {
    QB_UI_VIEW_CLASS(ActivityIndicatorView)
public:
    enum class Style { WhiteLarge, White, Gray };
    explicit ActivityIndicatorView(Style style = Style::White);
    Style style() const { return style_; }
    void setStyle(Style s);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // Hidden while stopped (the phone's default).
    bool hidesWhenStopped = true;
    void describe(os::Value& out) const override;

private:
    Style style_;
    // Only startAnimating and stopAnimating change it.
    bool animating_ = false;
};

}  // namespace ui
