/*
 * Checks the text given for a link error code, first in English and then through a language file
 * written to a temporary folder. LoadLanguageFile sets state that GetErrorText reads later, so the
 * first test loads its own starting point and the second puts that back when it ends.
 */
#include "link/ErrorText.h"

#include "settings/Translation.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <array>

namespace {

struct ErrorCase {
    int code;
    const char* text;
};

TEST(ErrorText, ExplainsEveryKnownCode) {
    LoadLanguageFile(QString(), 0);
    // The last three codes have no wording of their own and fall back to the pattern with the
    // number, even 10048, which lies right beside known ones.
    constexpr std::array kCases{
        ErrorCase{0, "The server closed the connection."},
        ErrorCase{5, "Access denied."},
        ErrorCase{22, "Bad command."},
        ErrorCase{1421, "Bad protocol version."},
        ErrorCase{10049, "Invalid address."},
        ErrorCase{10050, "Network inactive."},
        ErrorCase{10051, "Network unreachable"},
        ErrorCase{10053, "Firewall on remote host closed connection."},
        ErrorCase{10054, "Remote host closed connection."},
        ErrorCase{10060, "Remote host not responding."},
        ErrorCase{10061, "Connection refused."},
        ErrorCase{10093, "No network."},
        ErrorCase{11001, "Unknown host."},
        ErrorCase{11002, "Can't find the host. DNS lookup failed."},
        ErrorCase{11003, "Can't find the host."},
        ErrorCase{11004, "Can't find the host. Network error."},
        ErrorCase{10048, "Error 10048"},
        ErrorCase{-1, "Error -1"},
        ErrorCase{1392, "Error 1392"},
    };
    for (const ErrorCase& c : kCases) {
        EXPECT_EQ(GetErrorText(c.code), QString::fromLatin1(c.text)) << c.code;
    }
}

TEST(ErrorText, IsTranslatedAndTheUnknownPatternIsFormattedAfterwards) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Language.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString text = QStringLiteral(
        "\"Connection refused.\" \"Verbindung abgelehnt.\" \"Odmowa.\"\n"
        "\"The server closed the connection.\" \"Beendet.\" \"Zamkni\u0119te.\"\n"
        "\"Error %d\" \"Fehler %d\" \"B\u0142\u0105d %d\"\n");
    // The file holds UTF-16 in the machine's byte order with no byte order mark, two bytes for
    // each unit, hence the size times 2.
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Closing flushes what QFile still buffers; the loader opens the file by its path and could
    // otherwise find it incomplete.
    file.close();
    // The language number is not the column order: 2 picks the second string of a line and 1 picks
    // the third.
    ASSERT_TRUE(LoadLanguageFile(path, 2));
    EXPECT_EQ(GetErrorText(10061), QStringLiteral("Verbindung abgelehnt."));
    // The pattern is looked up as "Error %d" and the number is filled in afterwards. With the
    // number put in first, "Error 10048" would match no line of the file.
    EXPECT_EQ(GetErrorText(10048), QStringLiteral("Fehler 10048"));
    EXPECT_EQ(GetErrorText(0), QStringLiteral("Beendet."));
    ASSERT_TRUE(LoadLanguageFile(path, 1));
    EXPECT_EQ(GetErrorText(7), QStringLiteral("B\u0142\u0105d 7"));
    EXPECT_EQ(GetErrorText(0), QStringLiteral("Zamkni\u0119te."));
    LoadLanguageFile(QString(), 0);
}

}  // namespace
