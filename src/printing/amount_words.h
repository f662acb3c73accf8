#pragma once
// An amount in lei written in Romanian words, as hand-written amounts are: the words of
// one group of three digits are joined without blanks (osutadouazecisitrei), groups are
// separated by blanks. Style 1 uses plain letters, style 2 the Romanian letters ş and ă.
#include <QString>

// The words of one group of three digits (hundreds, tens, units), or an empty text for 000.
// group: 1 lei, 2 thousands, 3 millions, 4 milliards, 5 trillions.
QString SpellGroup(int hundreds, int tens, int units, bool style2, int group);

// The amount in words. An amount that is 0, not finite, negative or of 10^15 lei and more
// gives an empty text (the forms then print figures). The amount is taken in whole bani.
QString AmountInWords(bool style2, double amount);
// The same, written back into `text` as the forms call it.
void AmountInWords(bool style2, QString& text, double amount);
