#pragma once

// Pictures of what a test showed, for a person to look at: with
// VELMORAX_TEST_GRABS set to a folder, saveGrab() writes the widget as it is
// drawn to "<folder>/<name>.png"; without it, it does nothing.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace grab {

inline void saveGrab(QWidget *widget, QString name)
{
    const QString folder = qEnvironmentVariable("VELMORAX_TEST_GRABS");
    if (folder.isEmpty() || !widget)
        return;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace grab
