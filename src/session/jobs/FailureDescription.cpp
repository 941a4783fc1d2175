/*
 * Turns a stored exception into what the session tells the user. Each function rethrows it and
 * lets the first matching catch clause pick the answer, so the order of the clauses decides which
 * type wins.
 */
#include "session/jobs/FailureDescription.h"

#include "engine/process/ProcessFailure.h"
#include "model/DiskFull.h"
#include "model/FileError.h"
#include "model/StudioError.h"

namespace kinoloom {

QString describeFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StudioError &error) {
        return error.description();
    } catch (const ProcessFailure &error) {
        return error.userMessage();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    // Reached only when the exception matched none of the typed clauses and was swallowed by catch
    // (...).
    return QStringLiteral("The operation could not be completed.");
}

bool failedForSpace(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileError &error) {
        return error.diskFull();
    } catch (const ProcessFailure &error) {
        return reportsFullDisk(error.output());
    } catch (...) {
    }
    return false;
}

} // namespace kinoloom
