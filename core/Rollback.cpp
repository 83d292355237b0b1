/*
 * Cancels each dataset's pending edit and rereads it when active, swallowing any exception so
 * later datasets still get their turn.
 */
#include "core/Rollback.h"

#include "platform/Database.h"

namespace ovex {

void rereadAfterRollback(std::initializer_list<plat::DataSet*> dataSets) {
    for (plat::DataSet* dataSet : dataSets) {
        try {
            dataSet->cancel();
            if (dataSet->active())
                dataSet->refresh();
        } catch (...) {
        }
    }
}

} // namespace ovex
