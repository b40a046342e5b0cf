/*
 * Adds each of the six dictionary screen classes to the screen registry. The other screens create
 * these with ScreenRegistry::instantiateAs and push them, looking each one up by its kIdentifier.
 */
#include "dictionary/DictionaryScreens.h"

#include "core/session/ScreenRegistry.h"
#include "dictionary/DictionarySetViewController.h"
#include "dictionary/EnglishDictionaryViewController.h"
#include "dictionary/FindWordListViewController.h"
#include "dictionary/LearnWordViewController.h"
#include "dictionary/WordMemoryViewController.h"
#include "dictionary/WordOptionViewController.h"

void registerDictionaryScreens() {
    ScreenRegistry::add<EnglishDictionaryViewController>();
    ScreenRegistry::add<FindWordListViewController>();
    ScreenRegistry::add<DictionarySetViewController>();
    ScreenRegistry::add<LearnWordViewController>();
    ScreenRegistry::add<WordOptionViewController>();
    ScreenRegistry::add<WordMemoryViewController>();
}
