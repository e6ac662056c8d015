/*
 * The file builds to a page count of 1, unless DOORCHECK_FAILED_COMPILE is defined, which stops
 * the compile with an error.
 */
#ifdef DOORCHECK_FAILED_COMPILE
#error planted compile failure
#endif

int pageCount()
{
    return 1;
}
