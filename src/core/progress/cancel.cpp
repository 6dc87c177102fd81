/*
 * Errors made here point at one shared kind object, which marks them as cancellations.
 */
#include "core/progress/cancel.h"

namespace orvane {

const ErrorKind cancelledKind{"cancelled"};

Error cancelledError()
{
    return Error("cancelled", &cancelledKind);
}

} // namespace orvane
