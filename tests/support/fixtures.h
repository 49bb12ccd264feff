#pragma once

// The references recorded once from outside codecs (tests/tools/fixtures);
// BENRI_FIXTURES names their folder.

#include <QFile>
#include <QList>
#include <QString>

// Random byte strings and what outside encoders made of them: Base64 in
// lines of 76 by the command-line base64, percent-encoding by Python's
// quote, Base32 by basenc without its padding; see
// fixtures/make-codec-table.py.
struct CodecReference
{
    QByteArray data;
    QString base64;
    QString percent;
    QString base32;
};

inline QList<CodecReference> CodecReferences()
{
    QFile file(QStringLiteral(BENRI_FIXTURES "/codec-reference.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QList<CodecReference> rows;
    auto field = [](const QByteArray &f) { return f == "-" ? QByteArray() : f; };
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(' ');
        if (f.size() < 4)
            continue;
        rows.append({QByteArray::fromHex(field(f[0])), QString::fromLatin1(field(f[1])).replace(u'|', u'\n'),
                     QString::fromLatin1(field(f[2])), QString::fromLatin1(field(f[3]))});
    }
    return rows;
}

// Every two-byte sequence with a Shift_JIS lead byte, as a browser-grade
// decoder (TextDecoder('shift_jis')) read it; see fixtures/make-shift-jis-table.js.
struct ShiftJisRow
{
    QByteArray bytes;
    QString expected; // code points as "U+XXXX ..."
};

inline QList<ShiftJisRow> ShiftJisTable()
{
    QFile file(QStringLiteral(BENRI_FIXTURES "/shift-jis-decode.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QList<ShiftJisRow> rows;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        rows.append({QByteArray::fromHex(line.left(4).toLatin1()), line.mid(5)});
    }
    return rows;
}
