#include "gui/mnemonics.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstddef>

namespace kestrin {
namespace {

constexpr const char* kMnemonicProperty = "kestrinMnemonic";
// Keys tried before the search gives up: a window's captions need about one each.
constexpr int kSearchBudget = 200000;

// The keys a caption could take, in the order it prefers them: first letters of words, then the rest.
QString Candidates(const QString& caption) {
    QString initials;
    QString rest;
    bool wordStart = true;
    for (const QChar c : caption) {
        if (!c.isLetterOrNumber() || c.unicode() > 0x7F) {
            wordStart = !c.isLetterOrNumber();
            continue;
        }
        const QChar key = c.toLower();
        if (!initials.contains(key) && !rest.contains(key)) (wordStart ? initials : rest).append(key);
        wordStart = false;
    }
    return initials + rest;
}

bool InViewTogether(const MnemonicCaption& a, const MnemonicCaption& b) {
    return a.page == MnemonicCaption::kEverywhere || b.page == MnemonicCaption::kEverywhere || a.page == b.page;
}

class Assignment {
public:
    Assignment(const std::vector<MnemonicCaption>& captions, const QString& reserved)
        : captions_(captions), reserved_(reserved.toLower()), keys_(captions.size()) {
        for (const MnemonicCaption& caption : captions) candidates_.push_back(Candidates(caption.caption));
        // A caption always in view takes the keys the pages' captions need least: four buttons
        // named alike on one page leave it few keys.
        for (std::size_t index = 0; index < captions.size(); ++index) {
            if (captions[index].page != MnemonicCaption::kEverywhere) continue;
            QString& keys = candidates_[index];
            std::stable_sort(keys.begin(), keys.end(), [this](QChar a, QChar b) { return Demand(a) < Demand(b); });
        }
    }

    std::vector<QChar> Run() {
        // A search that gives every caption a key where one can; past its budget, or where none
        // can, the greedy pass leaves the captions it cannot serve without one.
        done_.assign(captions_.size(), false);
        if (Search()) return keys_;
        keys_.assign(captions_.size(), QChar());
        done_.assign(captions_.size(), false);
        for (std::size_t round = 0; round < captions_.size(); ++round) {
            const std::size_t next = MostConstrained();
            done_[next] = true;
            const QString free = Free(next);
            if (!free.isEmpty()) keys_[next] = free.front();
        }
        return keys_;
    }

private:
    // How much the pages' captions need a key: each shares its need among the keys it could take.
    double Demand(QChar key) const {
        double demand = 0;
        for (std::size_t index = 0; index < captions_.size(); ++index) {
            if (captions_[index].page != MnemonicCaption::kEverywhere && candidates_[index].contains(key))
                demand += 1.0 / static_cast<double>(candidates_[index].size());
        }
        return demand;
    }

    // The keys still open to caption `index`, in its order of preference.
    QString Free(std::size_t index) const {
        QString free;
        for (const QChar key : candidates_[index]) {
            if (reserved_.contains(key)) continue;
            bool taken = false;
            for (std::size_t other = 0; other < captions_.size() && !taken; ++other) {
                taken = other != index && keys_[other] == key && InViewTogether(captions_[index], captions_[other]);
            }
            if (!taken) free.append(key);
        }
        return free;
    }

    bool Search() {
        if (++steps_ > kSearchBudget) return false;
        const std::size_t next = MostConstrained();
        if (next == captions_.size()) return true;
        done_[next] = true;
        for (const QChar key : Free(next)) {
            keys_[next] = key;
            if (Search()) return true;
            if (steps_ > kSearchBudget) break;
        }
        keys_[next] = QChar();
        done_[next] = false;
        return false;
    }

    // The caption with the fewest keys left, or the count when every one has been served.
    std::size_t MostConstrained() const {
        std::size_t best = captions_.size();
        qsizetype fewest = -1;
        for (std::size_t index = 0; index < captions_.size(); ++index) {
            if (done_[index]) continue;
            const qsizetype open = Free(index).size();
            if (fewest < 0 || open < fewest) {
                best = index;
                fewest = open;
            }
        }
        return best;
    }

    const std::vector<MnemonicCaption>& captions_;
    QString reserved_;
    std::vector<QString> candidates_;
    std::vector<QChar> keys_;
    std::vector<bool> done_;
    int steps_ = 0;
};

}  // namespace

std::vector<QChar> AssignMnemonics(const std::vector<MnemonicCaption>& captions, const QString& reserved) {
    return Assignment(captions, reserved).Run();
}

QString WithMnemonic(const QString& caption, QChar key) {
    QString shown;
    bool marked = key.isNull();
    for (const QChar c : caption) {
        if (c == QLatin1Char('&')) {
            shown.append(QLatin1String("&&"));
            continue;
        }
        if (!marked && c.toLower() == key) {
            shown.append(QLatin1Char('&'));
            marked = true;
        }
        shown.append(c);
    }
    return shown;
}

void SetMnemonic(QWidget& widget, QChar key) {
    widget.setProperty(kMnemonicProperty, key.isNull() ? QString() : QString(key));
}

QChar MnemonicOf(const QWidget& widget) {
    const QString key = widget.property(kMnemonicProperty).toString();
    return key.isEmpty() ? QChar() : key.front();
}

}  // namespace kestrin
