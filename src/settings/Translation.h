// Translation: every text the user sees is written in English and looked up in the dictionary
// of the chosen language, filled from "Language.txt" beside the program (or, installed, in its
// data folder).
#pragma once

#include "platform/Text.h"

#include <QByteArrayView>
#include <QHash>
#include <QLocale>
#include <array>
#include <string_view>

inline constexpr const char* kLanguageFileName = "Language.txt";
inline constexpr int kLanguageCount = 3;  // 0 English, 1 third column, 2 second column
inline constexpr int kLanguageEnglish = 0;
inline constexpr int kLanguagePolish = 1;
inline constexpr int kLanguageGerman = 2;

using CTranslationMap = QHash<CString, CString>;

// The key converted from the 8-bit code page, replaced by its translation when there is one.
CString Translate(const char* key);

// Sets the language and refills the dictionary from the language file; true when the file could
// be opened.
bool LoadLanguage(int language);
// Where LoadLanguage finds the language file: FindLanguageFile of the program's own folder,
// unless a test points it at another; an empty folder restores the program's.
void SetLanguageFolder(const CString& folder);
int GetLanguage();
// The locale dates, month and day names are shown in: the user's own where it speaks the chosen
// language (English, the program's own words, always keeps it), else the chosen language's.
QLocale LanguageLocale();
// Start-up: the stored "Language" value, then its dictionary; while none is stored, the
// language of the system's locale.
void LoadLanguageSetting();
void SaveLanguageSetting();
// The language the locale names (LC_ALL, else LC_MESSAGES, else LANG): German or Polish, else
// English.
int LanguageOfLocale();
// The language file of a program in programFolder: beside it, else in the data folder of its
// installation; the one beside it when neither exists.
CString FindLanguageFile(const CString& programFolder);

// The pieces of LoadLanguage, for tests and the fuzz target.
bool LoadLanguageFile(const CString& path, int language);
// The three quoted fields of one line; a field that is missing or empty, and every field after
// it, is empty.
std::array<CString, 3> ParseLanguageLine(std::u16string_view line);
// Reads UTF-16LE lines and stores the chosen column of each complete line.
void ReadLanguageText(QByteArrayView bytes, int language, CTranslationMap* dictionary);
