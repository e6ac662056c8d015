/*
 * Puts a checking message handler in front of the test library's, so that Qt's warnings of a
 * failed connection or queued call, and a notice's warning of a text it does not list, fail the
 * test. exec() lets the test library install its handler first, then chains checkingHandler ahead
 * of it and hands every message on. A warning raised on the application's thread inside a test
 * function fails that function at once. Any other warning is stored under a mutex, printed after
 * the run, and makes the result non-zero. NoticeWarningCapture temporarily replaces whatever
 * handler is current, collects unlisted-text warnings and forwards all other messages.
 */
#include "support/testmain.h"

#include "app/noticetexts.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace velmoraxtest {

namespace {

QtMessageHandler testLibHandler = nullptr;
std::mutex lateMutex;
QStringList lateWarnings; // from other threads, reported at the end

void checkingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (testLibHandler)
        testLibHandler(type, context, message);
    // Debug and info messages still reach the test library but are never checked.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    const char *failure = nullptr;
    if (isConnectionWarning(message))
        failure = "Qt could not make a connection or queued call: ";
    else if (isUnlistedNoticeText(message))
        failure = "A notice showed a text its class does not list: ";
    if (!failure)
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    // QTest::qFail only applies on the application's thread while a test function runs. Warnings
    // from other threads, or from between test functions, wait for exec().
    if (app && QThread::currentThread() == app->thread() && QTest::currentTestFunction()) {
        const QByteArray text = failure + message.toLocal8Bit();
        QTest::qFail(text.constData(), context.file ? context.file : __FILE__, context.file ? context.line : __LINE__);
        return;
    }
    // Handlers can run on several threads at once, so the late list is guarded.
    std::lock_guard<std::mutex> lock(lateMutex);
    lateWarnings << QLatin1String(failure) + message;
}

} // namespace

bool isConnectionWarning(const QString &message)
{
    // A marker may appear anywhere in the message. For example, "QObject::connect(QTimer,
    // Unknown): invalid nullptr parameter" is caught by its last marker, not by
    // "QObject::connect:".
    static const char *const markers[] = {
        "No such signal",     "No such slot",      "No such method", "Cannot queue arguments",
        "Dead lock detected", "QObject::connect:", "Cannot connect", "invalid nullptr parameter",
        "No matching signal",
    };
    for (const char *marker : markers)
        if (message.contains(QLatin1String(marker)))
            return true;
    return false;
}

bool isUnlistedNoticeText(const QString &message)
{
    return message.startsWith(QLatin1String(kUnlistedNoticeText));
}

namespace {

NoticeWarningCapture *activeCapture = nullptr;
QtMessageHandler capturedFrom = nullptr;

void captureNoticeWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // While a capture lives, unlisted-text warnings never reach the handler it replaced, so they
    // fail nothing.
    if (activeCapture && isUnlistedNoticeText(message))
        activeCapture->warnings << message;
    else if (capturedFrom)
        capturedFrom(type, context, message);
}

} // namespace

NoticeWarningCapture::NoticeWarningCapture()
{
    m_previous = qInstallMessageHandler(captureNoticeWarning);
    capturedFrom = m_previous;
    activeCapture = this;
}

NoticeWarningCapture::~NoticeWarningCapture()
{
    activeCapture = nullptr;
    qInstallMessageHandler(m_previous);
}

int exec(QObject *testObject, int argc, char **argv)
{
    QTest::qInit(testObject, argc, argv);
    // The test library has installed its own handler now; ours runs first
    // and hands every message on to it.
    testLibHandler = qInstallMessageHandler(checkingHandler);
    int failures = QTest::qRun();
    // The test library's handler is restored before its cleanup.
    qInstallMessageHandler(testLibHandler);
    QTest::qCleanup();
    std::lock_guard<std::mutex> lock(lateMutex);
    for (const QString &warning : qAsConst(lateWarnings))
        std::fprintf(stderr, "FAIL!  : %s\n", qPrintable(warning));
    // qMax keeps a larger count. For example, 0 failed functions with late warnings returns 1, and
    // 3 stays 3.
    if (!lateWarnings.isEmpty())
        failures = qMax(failures, 1);
    return failures;
}

} // namespace velmoraxtest
