#include "app/screens/AllScreens.h"

#include "account/AccountScreens.h"
#include "core/bank/BankScreens.h"
#include "core/choice/ChoiceScreens.h"
#include "dictionary/DictionaryScreens.h"
#include "home/ContentScreens.h"
#include "home/HomeScreens.h"
#include "practice/PracticeScreens.h"
#include "records/NoteScreens.h"
#include "records/StudyRecordScreens.h"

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
