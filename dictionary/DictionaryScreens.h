#pragma once
// Registers the dictionary's screens: "englishDictionary", "findWordList", "dictionarySet",
// "learnWord", "wordOption" and "wordMemory".
void registerDictionaryScreens();
