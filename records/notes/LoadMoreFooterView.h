#pragma once
// The pull-up footer of the notes lists. It invites the user to pull the list up past its end
// and, when the finger lets go more than 60 points past the end, asks its delegate to fetch the
// next page. It knows nothing of notes or pages: the screen forwards the list's scroll events and
// the end of its drags, and says when the fetch has ended.
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class LoadMoreFooterView;

class LoadMoreFooterViewDelegate {
public:
    virtual ~LoadMoreFooterViewDelegate() = default;
    // The user let go far enough: fetch the next page.
    virtual void loadMoreTableFooterDidTriggerRefresh(LoadMoreFooterView& view) {}
    // Whether a fetch is under way; nothing said counts as no.
    virtual bool loadMoreTableFooterDataSourceIsLoading(LoadMoreFooterView& view) { return false; }
};

class LoadMoreFooterView : public ui::View {
public:
    enum State { kPulling = 3, kNormal = 4, kLoading = 5 };
    // How far past its end the list must be pulled.
    static constexpr double kTrigger = 60;

    explicit LoadMoreFooterView(ui::Rect frame);

    int state() const { return state_; }
    void setState(int state);
    void setDelegate(const std::shared_ptr<LoadMoreFooterViewDelegate>& d) { delegate_ = d; }
    std::shared_ptr<LoadMoreFooterViewDelegate> delegate() const { return delegate_.lock(); }

    // From every scroll event of the list.
    void loadMoreScrollViewDidScroll(ui::ScrollView& scrollView);
    // When the finger lifts.
    void loadMoreshScrollViewDidEndDragging(ui::ScrollView& scrollView);
    // After each reply to a page request.
    void loadMoreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView);

    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ui::View>& arrowView() const { return arrow_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityView() const { return activity_; }
    // The arrow is turned by half a circle (pulling).
    bool arrowTurned() const { return arrowTurned_; }

    // How far the list is pulled up past its end, in points. A list shorter than its view ends at
    // the view's top: at rest it is pulled nowhere, and a pull down from its top never counts.
    static double overshoot(const ui::ScrollView& sv);

private:
    bool delegateIsLoading();

    int state_ = kNormal;
    bool arrowTurned_ = false;
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<ui::View> arrow_;
    std::shared_ptr<ui::ActivityIndicatorView> activity_;
    std::weak_ptr<LoadMoreFooterViewDelegate> delegate_;
};
