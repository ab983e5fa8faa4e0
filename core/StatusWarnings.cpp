#include "core/StatusWarnings.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcStatus, "mc.status")

// A run that never builds the window (a test, a tool) must not let the list
// grow without end: the oldest warnings give way.
constexpr int kMaxKeptWarnings = 100;

QStringList &kept()
{
    static QStringList list;
    return list;
}

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}

} // namespace

void reportStatusWarning(const QString &text)
{
    qCWarning(lcStatus).noquote() << text;
    if (sink()) {
        sink()(text);
        return;
    }
    kept().append(text);
    while (kept().size() > kMaxKeptWarnings)
        kept().removeFirst();
}

QStringList takeStatusWarnings()
{
    QStringList out;
    out.swap(kept());
    return out;
}

void setStatusWarningSink(std::function<void(const QString &)> newSink)
{
    sink() = std::move(newSink);
    if (!sink())
        return;
    for (const QString &text : takeStatusWarnings())
        sink()(text);
}
