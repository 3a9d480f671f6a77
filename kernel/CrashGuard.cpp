/*
 * Turns a fault caught by Guard into the crash report's number and description by rethrowing it
 * and catching it by type.
 */
#include "kernel/CrashGuard.h"

#include <new>

namespace vl {

void DescribeFault(std::exception_ptr fault, ErrorRecord& record)
{
    try {
        std::rethrow_exception(fault);
    } catch (const RuntimeFault& e) {
        record.number = e.Number();
        record.description = e.what();
    } catch (const std::bad_alloc&) {
        record.number = 7;
        record.description = "Out of memory";
    } catch (const std::out_of_range& e) {
        record.number = 9;
        record.description = e.what();
    } catch (const std::overflow_error& e) {
        record.number = 6;
        record.description = e.what();
    } catch (const std::exception& e) {
        record.number = 5;
        record.description = e.what();
    } catch (...) {
        record.number = 51;
        record.description = "Internal error";
    }
}

} // namespace vl
