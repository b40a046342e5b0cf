/*
 * Builds each question page from one fixed XHTML template and one inline script, filling the
 * template's bracketed placeholders from a Parts value in a single left-to-right scan. Only the
 * Parts change from page to page; the template and script are constants. The nonce is written into
 * every place the template asks for it. The lists returned by handlers and pictures are built once
 * on first use and are the same objects on every call.
 */
#include "practice/pages/TestPageTemplate.h"

#include <array>
#include <utility>

namespace testpage {

namespace {

// The page functions. The app calls them by name; the page's inputs call them on a click; each
// reports to the app by navigating to a qbprotocol address, which the app refuses and acts on.
// Options are found by comparing values, never by selectors made of values; the reply is shown
// as text; the right answer is the hidden-answer area's own input.
constexpr std::string_view kScript = R"JS(
function go(url) { window.location.href = url; }
function send(command, argument) { go('qbprotocol://' + command + '/' + encodeURIComponent(argument || '')); }
function rightAnswer() {
  var area = document.getElementById('HiddenAnswer_Area');
  var input = area ? $(area).find('input[name="test_answer"]').get(0) : null;
  return input ? input.value : '';
}
function options(kind) { return $('input[name="' + kind + 'group"]'); }
function marks(prefix, option) { return $(document.getElementsByName(prefix + option.value)); }
// The marks' colours are the style sheet's, so that the night style can give its own.
function markRight(option) { $(option.labels).addClass('RightMark'); marks('right_', option).show(); }
function markWrong(option) { $(option.labels).addClass('WrongMark'); marks('wrong_', option).show(); }
function checkedValues() {
  var values = '';
  options('checkbox').each(function () { if (this.checked) values += this.value; });
  return values;
}

function imageclick(image) { send('imageclick', image.name); }
function favClick() { go('qbprotocol://favClick/'); }
function chongzuoClick(element) { send('chongzuoClick', element.name); }
function analysisClick(element) { send('analysisClick', element.name); }
function markClick(element) { send('markClick', element.name); }
function noteClick(element) { send('noteClick', element.name); }
function wrongredoClick(element) { send('wrongredoClick', element.name); }

function markRadios() {
  var letters = Array.from(rightAnswer());
  options('radio').each(function () {
    var value = this.value;
    if (letters.indexOf(value) >= 0) markRight(this);
    if (this.checked && letters.some(function (l) { return l !== value; })) markWrong(this);
  });
  options('radio').prop('disabled', true);
}
function markCheckboxes() {
  var answer = rightAnswer(), letters = Array.from(answer);
  options('checkbox').each(function () {
    if (letters.indexOf(this.value) >= 0) markRight(this);
    if (this.checked && answer.indexOf(this.value) < 0) markWrong(this);
  });
  options('checkbox').prop('disabled', true);
}
function unmark(kind) {
  options(kind).each(function () {
    $(this.labels).removeClass('RightMark WrongMark');
    marks('right_', this).hide();
    marks('wrong_', this).hide();
  });
  options(kind).prop('disabled', false);
  dismissexplain();
}

function radioReplyClick(button) {
  markRadios();
  displayexplain(button.value);
  send('replyclick', button.value);
}
function radioReplyClickForTest(button) { send('replyclick', button.value); }
function checkboxReplyClick() { send('replyclick', checkedValues()); }
function saveAndDisplayAnswerClick() {
  markCheckboxes();
  var reply = checkedValues();
  displayexplain(reply);
  $('#btnShowAnswer').prop('disabled', true);
  send('replyclickOK', reply);
}
function getTextarea() { go('qbprotocol://replyclick'); }

function displayRadioSelect(reply) {
  options('radio').each(function () { if (this.value === reply) this.checked = true; });
}
function displayCheckboxSelect(reply) {
  reply = reply || '';
  options('checkbox').each(function () { if (reply.indexOf(this.value) >= 0) this.checked = true; });
}
function displayRadioResult(reply) {
  if (reply) displayRadioSelect(reply);
  markRadios();
  displayexplain(reply);
}
function dismissRadioResult() { unmark('radio'); }
function displayCheckBoxResult(reply) {
  if (reply) displayCheckboxSelect(reply);
  markCheckboxes();
  displayexplain(reply);
}
function dismissCheckBoxResult() { unmark('checkbox'); }

function displayexplain(reply) {
  if (reply) {
    var table = $('#Explain_Area table').get(0);
    if (table && table.rows.length) {
      var row = $('<tr><td class="HideAnswer"></td></tr>');
      row.children('td').text('您的选择 :' + reply + (reply === rightAnswer() ? ' (答对了)' : ' (答错了)'));
      $(table.rows[table.rows.length - 1]).before(row);
    }
  }
  $('select, textarea').prop('disabled', true);
  $('#Explain_Area').show();
}
function dismissexplain() {
  $('#Explain_Area').hide();
  $('input, select, textarea').prop('disabled', false);
}

function updateFavImage() { $('#fav').attr('src', 'ic_t_fav_true.png'); $('#favStrBtn').attr('src', 'favCancelBtn.png'); }
function updateFavImageR() { $('#fav').attr('src', 'ic_t_fav_false.png'); $('#favStrBtn').attr('src', 'favBtn.png'); }
function updateAnalysisImage() { $('#analysis').attr('src', 'ic_t_analysis_s.png'); }
function updateAnalysisImageR() { $('#analysis').attr('src', 'ic_t_analysis.png'); }
function userAnalysis() { $('#analysis').prop('disabled', false); }
function userDisAnalysis() { $('#analysis').prop('disabled', true); }
)JS";

// Every "[" in the template opens a placeholder, and each name ends in "]", so no name is the
// start of another and fill can match by prefix. "[Page_Nonce]" appears three times, once for the
// style sheet link and once for each script element.
constexpr std::string_view kTemplate =
    R"HTML(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
[Policy_Meta]
<meta http-equiv="Content-Type" content="text/html; charset=gb2312" />
<meta http-equiv="MSThemeCompatible" content="yes" />
<title></title>
<link href="main.css" rel="stylesheet" type="text/css" nonce="[Page_Nonce]" />
<script type="text/javascript" src="jquery-3.6.1.min.js" nonce="[Page_Nonce]"></script>
<script type="text/javascript" nonce="[Page_Nonce]">[Page_Script]</script>
[Style_Area]
</head>
<body class="TestBody">
<div class="TestCaption"></div>
<div id="zoom">
<div id="Description_Area">[Description_Area]</div>
<div id="FrontTitle_Area">[FrontTitle_Area]</div>
<div id="MainTitle_Area">[MainTitle_Area]</div>
<div id="Reply_Area">[Reply_Area]</div>
<div id="Explain_Area" style="display:none;">[Explain_Area]</div>
<div id="HiddenAnswer_Area">[HiddenAnswer_Area]</div>
<div id="belowView">[belowView]</div>
<div id="MarkBtn_Area">[MarkBtn_Area]</div>
</div>
</body>
</html>
)HTML";

using Slot = std::string Parts::*;

// Pointers to members let one table drive both the size estimate and the filling; the order only
// decides which name is tried first, and since no name is a prefix of another, the result is the
// same in any order.
constexpr std::array<std::pair<std::string_view, Slot>, 11> kPlaceholders = {{
    {"[Policy_Meta]", &Parts::policyMeta},
    {"[Page_Nonce]", &Parts::nonce},
    {"[Style_Area]", &Parts::styleArea},
    {"[Description_Area]", &Parts::descriptionArea},
    {"[FrontTitle_Area]", &Parts::frontTitleArea},
    {"[MainTitle_Area]", &Parts::mainTitleArea},
    {"[Reply_Area]", &Parts::replyArea},
    {"[Explain_Area]", &Parts::explainArea},
    {"[HiddenAnswer_Area]", &Parts::hiddenAnswerArea},
    {"[belowView]", &Parts::belowView},
    {"[MarkBtn_Area]", &Parts::markBtnArea},
}};
// Kept out of the table because its text comes from kScript rather than from Parts, so no part can
// replace the page script.
constexpr std::string_view kScriptPlaceholder = "[Page_Script]";

}  // namespace

// Copies the text between placeholders and each placeholder's replacement, then moves past the
// placeholder, so nothing already appended is searched again; a "[" in bank text inside a part
// stays as it is.
std::string fill(const Parts& parts) {
    std::string out;
    // A capacity estimate: the template, the script and each part counted once, plus the nonce
    // once more; appending still grows the string when it needs more.
    size_t size = kTemplate.size() + kScript.size();
    for (const auto& [name, slot] : kPlaceholders) size += (parts.*slot).size();
    out.reserve(size + parts.nonce.size());
    size_t at = 0;
    while (at < kTemplate.size()) {
        size_t open = kTemplate.find('[', at);
        // With no "[" left, the loop ends and the tail after at is copied below.
        if (open == std::string_view::npos) break;
        out.append(kTemplate.substr(at, open - at));
        at = open;
        std::string_view rest = kTemplate.substr(open);
        // The script placeholder is tested first and replaced by the whole constant script.
        // Example: at points at "[Page_Script]", 13 characters long, so at moves 13 past it.
        if (rest.substr(0, kScriptPlaceholder.size()) == kScriptPlaceholder) {
            out.append(kScript);
            at += kScriptPlaceholder.size();
            continue;
        }
        bool filled = false;
        for (const auto& [name, slot] : kPlaceholders) {
            if (rest.substr(0, name.size()) != name) continue;
            out.append(parts.*slot);
            at += name.size();
            filled = true;
            break;
        }
        // A "[" that starts no known name is copied alone, and the scan resumes at the next
        // character, so the text after it is still checked for placeholders.
        if (!filled) {
            out += '[';
            ++at;
        }
    }
    // Copies whatever follows the last placeholder; at never passes the template's end here, and
    // min keeps substr in range regardless.
    out.append(kTemplate.substr(std::min(at, kTemplate.size())));
    return out;
}

// Each entry is the exact text of a handler in the page markup, such as getTextarea() on the
// free-text area. A hash covers the text byte for byte, so an entry here and the markup that uses
// it must change together.
const std::vector<std::string_view>& handlers() {
    static const std::vector<std::string_view> kHandlers = {
        "radioReplyClick(this)", "radioReplyClickForTest(this)",
        "checkboxReplyClick()",  "saveAndDisplayAnswerClick()",
        "getTextarea()",         "favClick()",
        "noteClick(this)",       "chongzuoClick(this)",
        "markClick(this)",       "imageclick(this)",
        "javascript:void(0)",
    };
    return kHandlers;
}

// Includes the favourite and analysis images that the script's update functions set as sources,
// next to the other bundle pictures a page shows.
const std::vector<std::string_view>& pictures() {
    static const std::vector<std::string_view> kPictures = {
        "ic_t_fav_true.png", "ic_t_fav_false.png", "favCancelBtn.png", "favBtn.png", "ic_t_analysis_s.png", "ic_t_analysis.png",
        "ic_t_note.png",     "ic_chongzuo.png",    "ic_t_submit2.png", "right.png",  "wrong.png",
    };
    return kPictures;
}

// The same constant fill inserts for "[Page_Script]", so a test sees exactly the script a page
// runs.
std::string_view script() { return kScript; }

}  // namespace testpage
