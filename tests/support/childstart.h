#pragma once

// A test that runs its own program again as one start of VELMORAX, in a
// child process: the parent sets what the start is to do in environment
// variables named after the test (`PREFIX_NAME`), the child tells what it
// saw as lines "key: value" on its standard output, and the parent reads
// them by key once it ended (or was ended after `seconds`).

#include "support/testmain.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <unistd.h>

namespace childstart {

// One line of what the child saw.
inline void say(const QString &key, const QString &value)
{
    std::printf("%s: %s\n", qPrintable(key), qPrintable(value));
    std::fflush(stdout);
}

// Runs this program as start `which` with `vars` (names without the prefix)
// for at most `seconds`: `finished` false when it had to be ended,
// `exitCode` -1 when it did not exit of its own (killed or crashed).
inline QMap<QString, QString> run(const QString &prefix, const char *which, const QMap<QString, QString> &vars,
                                  int seconds, bool *finished, int *exitCode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(prefix + QStringLiteral("_CHILD"), QString::fromLatin1(which));
    env.insert(prefix + QStringLiteral("_PARENT"), QString::number(QCoreApplication::applicationPid()));
    for (auto it = vars.begin(); it != vars.end(); ++it)
        env.insert(prefix + QLatin1Char('_') + it.key(), it.value());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    *finished = child.waitForFinished(seconds * 1000);
    if (!*finished) {
        child.kill();
        child.waitForFinished(-1);
    }
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    QMap<QString, QString> out;
    for (const QString &line : QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n')) {
        const int colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            out.insert(line.left(colon), line.mid(colon + 2));
    }
    return out;
}

// What start `start` ("first", "second") told, for a failure's message.
inline QString told(const char *start, const QMap<QString, QString> &out)
{
    QStringList lines;
    for (auto it = out.begin(); it != out.end(); ++it)
        lines << it.key() + QStringLiteral(": ") + it.value();
    return QString::fromLatin1(start) + QStringLiteral(" start: ") + lines.join(QStringLiteral(" | "));
}

// The test's main: as a child, one start ("first" or "second"), ending
// through the program's own quit path and with the test that started it;
// else the test itself.
template <typename Test>
int main(int argc, char *argv[], const char *prefix, int (*first)(QApplication &), int (*second)(QApplication &))
{
    const QByteArray which = qgetenv(QByteArray(prefix) + "_CHILD");
    if (!which.isEmpty()) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (QByteArray::number(::getppid()) != qgetenv(QByteArray(prefix) + "_PARENT"))
            return 2;
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        app.setQuitOnLastWindowClosed(false);
        return which == "first" ? first(app) : second(app);
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Test test;
    return velmoraxtest::exec(&test, argc, argv);
}

} // namespace childstart
