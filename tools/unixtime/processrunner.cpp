#include "processrunner.h"

#include "toolerror.h"

#include <QProcess>
#include <QRegularExpression>

namespace benri {

bool DateIsGnu()
{
    static const bool gnu = [] {
        QProcess p;
        p.start(QStringLiteral("date"), {QStringLiteral("--version")});
        if (!p.waitForFinished(5000))
            return false;
        return p.exitCode() == 0 && p.readAllStandardOutput().contains("GNU coreutils");
    }();
    return gnu;
}

QStringList ProcessRunner::Translate(const QString &commandLine) const
{
    QStringList words = commandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (words.size() == 3 && words[0] == QLatin1String("date") && words[1] == QLatin1String("-r")
        && digits.match(words[2]).hasMatch() && DateIsGnu()) {
        words[1] = QStringLiteral("-d");
        words[2].prepend(QLatin1Char('@'));
    }
    return words;
}

QString ProcessRunner::Execute(const QString &commandLine) const
{
    return QString::fromLocal8Bit(Run(commandLine).output);
}

ProcessOutcome ProcessRunner::Run(const QString &commandLine) const
{
    QStringList words = Translate(commandLine);
    if (words.isEmpty())
        throw ToolError(QStringLiteral("実行するコマンドがありません"));
    const QString program = words.takeFirst();
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, words);
    if (!process.waitForStarted(-1))
        throw ToolError(QStringLiteral("コマンド %1 を起動できませんでした: %2").arg(program, process.errorString()));
    process.waitForFinished(-1);
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode(),
            process.exitStatus() == QProcess::CrashExit};
}

} // namespace benri
