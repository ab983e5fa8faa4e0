/*
 * Creates the three services as QObject children and binds them in order, box_ first, then
 * uploads, then upgrades. The first failure ends start() and leaves the later ones unbound.
 */
#include "SimWholeBox.h"

SimWholeBox::SimWholeBox(const Config &config, QObject *parent)
    : QObject(parent), config_(config), box_(new SimDecoderBox(config.box, this)),
      uploads_(new simdecoder::SimUploadServer(this)), upgrades_(new sim::SimUpgradeServer(config.upgrade, this))
{
}

bool SimWholeBox::start(QString *why)
{
    if (!box_->start(why))
        return false;
    const QHostAddress me(config_.box.ip);
    // Words the reason for the two TCP ports; box_ receives why directly and reports its own.
    auto fail = [&](const char *what, quint16 port) {
        if (why)
            *why = QStringLiteral("%1 port %2 on %3 cannot be bound").arg(QLatin1String(what)).arg(port).arg(config_.box.ip);
        return false;
    };
    if (!uploads_->listen(me, config_.uploadPort))
        return fail("upload", config_.uploadPort);
    if (!upgrades_->listen(me, config_.upgradePort))
        return fail("upgrade", config_.upgradePort);
    return true;
}
