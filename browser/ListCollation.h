// The order of the dialog's sorted lists: the system's alphabetical comparison without regard to
// case. That is the collation of the default locale (QLocale(), which tests set explicitly with
// QLocale::setDefault), case ignored; the C and POSIX locales, whose collation is the code point
// order ("école" after "zebra"), take the English collation instead.
#pragma once

#include <QCollator>

namespace norvanta {

// The collator for the dialog's lists, made from the default locale as it is now.
QCollator ListCollator();

} // namespace norvanta
