/*
 * Carries text and paths between the model's 8-bit strings and QString, text by UTF-8 and paths by
 * the file name encoding.
 */
#include "gui/model_text.h"

#include <QFile>
#include <QStringDecoder>

namespace kestrin {

QString ToQt(std::string_view text) {
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    // One invalid byte sends the whole text through Latin-1: "\xE9t" fails as UTF-8 and comes out
    // as "ét".
    if (!utf8.hasError()) return decoded;
    return QString::fromLatin1(bytes);
}

std::string ToModel(const QString& text) { return text.toUtf8().toStdString(); }

QString PathToQt(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string PathToModel(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString EscapeMnemonic(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

}  // namespace kestrin
