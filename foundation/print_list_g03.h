/*
 * The print messages of chapter G03: one entry per message number, in order,
 *   QEL_PRINT_MESSAGE(number, name, "text")  the template "<name>:<text>"
 *   QEL_PRINT_UNUSED(number, name)           a message the library does not
 *                                            print: the empty template
 *   QEL_PRINT_DUMMY(number, "text")          the nameless template ":<text>"
 *   QEL_PRINT_END(number)                    the empty entry that ends a section
 * The first character of a text is the separator after the colon, which is
 * not printed.  Texts are kept character for character, odd spacing and
 * spelling included.  The table, the names and the typed print call are
 * generated from this list (foundation/print_messages.h).
 *
 * No include guard: the includer defines the four macros, includes this
 * file and undefines them.
 */
QEL_PRINT_DUMMY(0, " Dummy message for Chapter g03\n")
QEL_PRINT_MESSAGE(1, QM_G03CAZ_IT_FUN, " \nIterations performed = %ld,   function evaluations = %ld\n")
QEL_PRINT_MESSAGE(2, QM_G03CAZ_CRIT, " Criterion = %16.6e\n")
QEL_PRINT_MESSAGE(3, QM_G03CAZ_HEAD, " \n%13sVariable    Standardized\n%25sCommunalities\n")
QEL_PRINT_MESSAGE(4, QM_G03CAZ_RES_1, "  %16ld%10s%7.4f\n")
QEL_PRINT_MESSAGE(5, QM_G03CAZ_RES_2, "  %16ld%10s%7.4f * at lower bound\n")
QEL_PRINT_MESSAGE(6, QM_G03CAZ_RES_3, "  %16ld%10s%7.4f * at upper bound\n")
QEL_PRINT_MESSAGE(7, QM_G03CAZ_RES_4, "  %16ld%10s%7.4f * held constant\n")
QEL_PRINT_END(8)
