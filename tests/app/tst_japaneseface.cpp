// Kanji are drawn in the face kana are, whatever the locale, and Latin text
// keeps the face it had. The references are fontconfig's own answers
// (fc-match), under the C locale, where the toolkit alone falls back for
// kanji to whatever face sorts first (a rounded one here, beside the
// Japanese gothic of the kana). Each function lays out text in a family no
// earlier one used, so that no face it needs is cached before it runs.
#include "fontwarmup.h"

#include <QApplication>
#include <QGlyphRun>
#include <QProcess>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

namespace {

QString fcMatch(const QString &pattern)
{
    QProcess process;
    process.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), pattern});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The faces `text` is drawn in, in the application font.
QStringList facesOf(const QString &text)
{
    QTextLayout layout(text, QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun &run : layout.glyphRuns())
        faces.append(run.rawFont().familyName().toCaseFolded());
    faces.removeDuplicates();
    return faces;
}

} // namespace

class TestJapaneseFace : public QObject
{
    Q_OBJECT

private:
    // Japanese captions (kana and kanji, kanji alone) are drawn in
    // `japanese` alone, Latin text in `latin`.
    void checkFaces(const QString &japanese, const QString &latin)
    {
        for (const char *caption : {"パスワード生成", "編集", "紛らわしい文字除外"})
            QCOMPARE(facesOf(QString::fromUtf8(caption)), QStringList{japanese.toCaseFolded()});
        QCOMPARE(facesOf(QStringLiteral("BASE64 Abc")), QStringList{latin.toCaseFolded()});
    }

private slots:
    void theDesktopsFaces()
    {
        FontConfigWarmUp warmUp;
        const QString japanese = fcMatch(QStringLiteral("sans-serif:lang=ja"));
        const QString toolkitDefault = fcMatch(QString::fromLatin1(kToolkitDefaultFamily));
        QVERIFY(!japanese.isEmpty());
        QVERIFY(!toolkitDefault.isEmpty());
        const DesktopFaces faces = warmUp.faces();
        QCOMPARE(faces.japanese, japanese);
        QCOMPARE(faces.toolkitDefault, toolkitDefault);
    }

    // The toolkit's own default font names no installed family.
    void genericDefaultFont()
    {
        QFont generic = QApplication::font();
        generic.setFamilies({QStringLiteral("Sans Serif")});
        QApplication::setFont(generic);
        const QString latin = fcMatch(QStringLiteral("Sans Serif"));
        PreferJapaneseFace(FontConfigWarmUp().faces());
        QCOMPARE(QApplication::font().family(), latin);
        checkFaces(fcMatch(QStringLiteral("sans-serif:lang=ja")), latin);
    }

    // A desktop that names its face keeps it for Latin text.
    void desktopsOwnFont()
    {
        const QString named = QStringLiteral("DejaVu Serif");
        QCOMPARE(fcMatch(named), named);
        QFont font = QApplication::font();
        font.setFamilies({named});
        QApplication::setFont(font);
        PreferJapaneseFace(FontConfigWarmUp().faces());
        QCOMPARE(QApplication::font().family(), named);
        checkFaces(fcMatch(QStringLiteral("sans-serif:lang=ja")), named);
    }
};

int main(int argc, char **argv)
{
    // Not a Japanese locale: the toolkit's own fallback for kanji is the
    // locale's language's.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("FC_LANG");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    TestJapaneseFace test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_japaneseface.moc"
