#include "SimLine.h"

#include "SimModule.h"

std::optional<QByteArray> TSimLine::Process(const QByteArray& frame) const
{
    std::optional<QByteArray> reply;
    for (TSimModule* m : FModules) {
        // Every module sees the frame: broadcasts act on all of them, and a restart
        // that ends now may change who answers.
        auto r = m->Process(frame);
        if (r && !reply)
            reply = std::move(r);
    }
    return reply;
}
