#include "dictionary/DictionaryScreens.h"

#include "core/session/ScreenRegistry.h"
#include "dictionary/DictionarySetViewController.h"
#include "dictionary/EnglishDictionaryViewController.h"
#include "dictionary/FindWordListViewController.h"
#include "dictionary/LearnWordViewController.h"
#include "dictionary/WordMemoryViewController.h"
#include "dictionary/WordOptionViewController.h"

void registerDictionaryScreens() {
    ScreenRegistry::registerScreen(EnglishDictionaryViewController::kIdentifier,
                                   [] { return std::make_shared<EnglishDictionaryViewController>(); });
    ScreenRegistry::registerScreen(FindWordListViewController::kIdentifier,
                                   [] { return std::make_shared<FindWordListViewController>(); });
    ScreenRegistry::registerScreen(DictionarySetViewController::kIdentifier,
                                   [] { return std::make_shared<DictionarySetViewController>(); });
    ScreenRegistry::registerScreen(LearnWordViewController::kIdentifier,
                                   [] { return std::make_shared<LearnWordViewController>(); });
    ScreenRegistry::registerScreen(WordOptionViewController::kIdentifier,
                                   [] { return std::make_shared<WordOptionViewController>(); });
    ScreenRegistry::registerScreen(WordMemoryViewController::kIdentifier,
                                   [] { return std::make_shared<WordMemoryViewController>(); });
}
