#pragma once
// The question page: one XHTML document held as a constant, with the page script inline (on
// jQuery, loaded from the bundle), and the placeholders its fragments fill. The page carries a
// Content-Security-Policy: its own scripts and styles by a fresh nonce, its fixed inline handlers
// by hash, its own pictures by name; nothing that bank text brings runs or loads.
#include <string>
#include <string_view>
#include <vector>

namespace testpage {

// The bundle file of the script library the page loads.
inline constexpr const char* kScriptLibrary = "jquery-3.6.1.min.js";

struct Parts {
    std::string policyMeta;  // the policy's meta element, first in the head
    std::string nonce;       // of the page's own script elements
    std::string styleArea, descriptionArea, frontTitleArea, mainTitleArea, replyArea, explainArea, hiddenAnswerArea, belowView,
        markBtnArea;
};

// The template with every placeholder replaced by its part, in one pass: a part's own text is
// never searched for placeholders.
std::string fill(const Parts& parts);

// The inline handlers of the page's markup; the policy allows exactly these.
const std::vector<std::string_view>& handlers();

// The bundle pictures the page and its script show.
const std::vector<std::string_view>& pictures();

// The page's script (for tests that check it).
std::string_view script();

}  // namespace testpage
