/*
 * Sends the program's requests to open links and the desktop's mouse settings through a
 * replaceable launcher. launcher() returns the installed launcher, or else a function-local system
 * launcher built on QDesktopServices, QProcess and QStandardPaths. openUrl passes only links that
 * isSafeLink accepts. openMouseSettings walks a fixed list of tools and starts the first one that
 * findProgram locates.
 */
#include "platform/desktop/shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

ShellLauncher::~ShellLauncher() = default;

namespace {

class SystemLauncher : public ShellLauncher
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
    QString findProgram(const QString &name) const override { return QStandardPaths::findExecutable(name); }
};

// Not owned; nullptr selects the system launcher.
ShellLauncher *installed = nullptr;

} // namespace

namespace shell {

ShellLauncher &launcher()
{
    static SystemLauncher system;
    return installed ? *installed : system;
}

void setLauncher(ShellLauncher *launcher)
{
    installed = launcher;
}

bool isSafeLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // An invalid URL is refused before its scheme is looked at.
    if (!url.isValid())
        return false;
    // A mail link needs an address in its path, so "mailto:" alone is refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    // Web links need a host, so a bare "https:" is refused; every other scheme, file included,
    // gives false.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openUrl(const QUrl &url)
{
    return isSafeLink(url) && launcher().openUrl(url);
}

QList<SettingsTool> mouseSettingsTools()
{
    return {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("mouse")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_mouse")}},
        {QStringLiteral("systemsettings5"), {QStringLiteral("kcm_mouse")}},
        {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_mouse")}},
        {QStringLiteral("cinnamon-settings"), {QStringLiteral("mouse")}},
        {QStringLiteral("xfce4-mouse-settings"), {}},
        {QStringLiteral("mate-mouse-properties"), {}},
        {QStringLiteral("lxqt-config-input"), {}},
        {QStringLiteral("lxinput"), {}},
    };
}

bool openMouseSettings()
{
    ShellLauncher &use = launcher();
    for (const SettingsTool &tool : mouseSettingsTools()) {
        const QString path = use.findProgram(tool.program);
        // Only the first tool found is tried: if it fails to start, the result is false and the
        // later tools are not tried.
        if (!path.isEmpty())
            return use.startProgram(path, tool.arguments);
    }
    return false;
}

} // namespace shell
