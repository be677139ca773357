/*
 * Walks the acks once, turning each into a mark and a count, so that synced plus failed equals the
 * number of marks even when a malformed ack stops it early.
 */
#include "sync_acks.h"

AckMarks readAcks(const Json &reply)
{
    AckMarks out;
    const Json &acks = requireArray(reply, "acks", "sync reply");
    for (std::size_t i = 0; i < acks.size(); ++i) {
        const Json &ack = acks[i];
        const auto id = ack.is_object() ? ack.find("clientEventId") : ack.end();
        const auto status = ack.is_object() ? ack.find("status") : ack.end();
        if (id == ack.end() || status == ack.end() || !id->is_string() || !status->is_string()) {
            out.malformed = "acks[" + std::to_string(i) + "] has no text clientEventId or status";
            break;
        }
        const std::string &word = status->get_ref<const std::string &>();
        // DUPLICATE means the event already arrived, so it counts as held; an unknown word counts
        // as failed.
        const bool held = word == "APPLIED" || word == "DUPLICATE";
        out.marks.emplace_back(QString::fromStdString(id->get<std::string>()), held);
        if (held)
            ++out.synced;
        else
            ++out.failed;
    }
    return out;
}
