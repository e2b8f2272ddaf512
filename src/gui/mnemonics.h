#pragma once

#include <QChar>
#include <QString>

#include <vector>

class QWidget;

namespace kestrin {

// A caption to give an Alt key, and where it is shown: the menus and the tabs are always in view,
// a page's controls only with their page.
struct MnemonicCaption {
    QString caption;
    int page = kEverywhere;
    static constexpr int kEverywhere = -1;
};

// One key (a lower-case letter or digit of its caption) per caption, none where every letter is
// taken: no key twice among captions in view together, none of `reserved`. The captions with the
// fewest keys left choose first, so that four buttons named alike on one page each get a key; each
// takes a word's first letter where it can.
std::vector<QChar> AssignMnemonics(const std::vector<MnemonicCaption>& captions, const QString& reserved);

// The caption as a button or tab shows it: "&" shown as itself, the key marked where it first
// appears (case aside); a null key marks none.
QString WithMnemonic(const QString& caption, QChar key);

// The key kept on a widget for its bindings, null when it has none.
void SetMnemonic(QWidget& widget, QChar key);
QChar MnemonicOf(const QWidget& widget);

}  // namespace kestrin
