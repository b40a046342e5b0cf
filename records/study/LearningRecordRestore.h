#pragma once
// Continuing a saved practice (a LearningRecord of the learning-record list) on "examming": its
// questions rebuilt from the local bank and its replies put back by the home screen's resume
// routine, opened at its "CurrentID" (or at the first question when that one is gone), in its
// mode (practice from the first question when it names none), with redo switching to test mode, under the study function it was saved under (its
// "CurrentModule" becomes the application's current module; none for a record without one), so
// its answers keep the resume point for that function. Nothing is written.
#include "platform/os/Value.h"
#include "platform/ui/ViewController.h"

namespace LearningRecordRestore {

// How a record none of whose questions is in the bank is told: the toast or the "学习记录" alert.
enum class Failure { Toast, Alert };

// Pushes the answering screen on opener's navigation controller; false when nothing opened.
bool open(ui::ViewController& opener, const os::Value& record, Failure failure);

}  // namespace LearningRecordRestore
