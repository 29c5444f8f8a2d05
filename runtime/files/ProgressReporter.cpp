/*
 * Hands out one shared do-nothing reporter, built on first call.
 */
#include "runtime/files/ProgressReporter.h"

CNullProgressReporter& CNullProgressReporter::GetInstance()
{
    static CNullProgressReporter reporter;
    return reporter;
}
