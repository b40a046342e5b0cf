#pragma once
// Touches and the responder chain: a touch goes to the view under it, then up through its
// controller and superviews until someone handles it.
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;

struct Touch {
    Point windowLocation;  // in window coordinates
    View* view = nullptr;  // the view the touch began in
    int tapCount = 1;
    // The location in a view's coordinates; in the window's when view is null.
    Point locationInView(const View* view) const;
};

using Touches = std::vector<Touch>;

class Responder {
public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }

    // By default each passes the touches on to the next responder.
    virtual void touchesBegan(const Touches& touches);
    virtual void touchesMoved(const Touches& touches);
    virtual void touchesEnded(const Touches& touches);
    virtual void touchesCancelled(const Touches& touches);
};

}  // namespace ui
