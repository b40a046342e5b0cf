/*
 * Calls each subsystem's register function once, in a fixed order, so every screen is known to the
 * registry before the app launches; home screens are registered after practice and before content.
 */
#include "app/screens/AllScreens.h"

#include "account/AccountScreens.h"
#include "bank/BankScreens.h"
#include "choice/ChoiceScreens.h"
#include "dictionary/DictionaryScreens.h"
#include "home/content/ContentScreens.h"
#include "home/HomeScreens.h"
#include "practice/PracticeScreens.h"
#include "records/notes/NoteScreens.h"
#include "records/study/StudyRecordScreens.h"

void registerAllScreens() {
    registerAccountScreens();
    registerBankScreens();
    registerChoiceScreens();
    registerDictionaryScreens();
    registerPracticeScreens();
    registerHomeScreens();
    registerContentScreens();
    registerStudyRecordScreens();
    registerNoteScreens();
}
