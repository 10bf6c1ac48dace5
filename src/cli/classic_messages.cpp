/*
 * Finds the first table row whose source and result both match, or returns null.
 */
#include "cli/classic_messages.h"

const ClassicMessage* classic_message(ClassicSource source, JobResult result) {
    for (const ClassicMessage& message : classic_messages) {
        if (message.source == source && message.result == result) return &message;
    }
    return nullptr;
}
