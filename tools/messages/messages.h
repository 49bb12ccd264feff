#pragma once

// The program's messages: written in English where they are made, and shown
// in the language of whoever reads them, from one catalogue (po/ja.po).
//
// The window speaks Japanese, whatever the locale: until SpeakUserLanguage()
// is called, Tr() answers from the Japanese catalogue built into the
// program. benri-cli calls it first thing, after which Tr() follows the
// user's locale through gettext, as the coreutils do: Japanese under a
// Japanese locale (or LANGUAGE=ja), English otherwise.
//
// A message that takes values marks each with %s, or with %1$s, %2$s ...
// where a language puts them in another order; "%%" is a percent sign, in a
// message looked up with its values (gettext's tools read every message as
// a C format, and msgfmt checks that a translation has the marks its
// English has).
// Plain C++: the command line's codecs use it without the toolkit.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace benri {

// `english` in the language spoken; `english` itself where the catalogue
// has nothing for it. The text lives as long as the program. For a message
// with no marks and no percent sign.
const char *Tr(const char *english);
// The same, with `values` put in place of the marks, in order (%s) or by
// number (%1$s). A mark with no value stands for nothing.
std::string Tr(const char *english, std::initializer_list<std::string_view> values);
// Marks `english` as a message without looking it up: for one that is
// passed on, to be looked up with Tr() where it is shown.
constexpr const char *TrLater(const char *english)
{
    return english;
}

// `format` (a message already in the language spoken) with `values` put in
// place of its marks.
std::string Fill(const char *format, std::span<const std::string_view> values);

// From now on, speaks the language of the user's locale (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) with gettext's catalogues, found in `catalogues` (a
// folder that holds ja/LC_MESSAGES/benri.mo) where it is given; otherwise
// where this process bound the domain before. Sets the program's locale
// from the environment. Costs what setlocale() does; no catalogue is read
// until a message is asked for.
void SpeakUserLanguage(const char *catalogues);

} // namespace benri
