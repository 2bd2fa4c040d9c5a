/*
 * The print messages of chapter G02: one entry per message number, in order,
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
QEL_PRINT_MESSAGE(0, QM_G02_MON_BANNER, "                     ** Iteration Monitoring **")
QEL_PRINT_MESSAGE(1, QM_G02_IT_DELTA, " Iteration %16ld  Max Delta = %13.5e")
QEL_PRINT_MESSAGE(2, QM_G02_J_THETA, "  %16ld    %13.5e")
QEL_PRINT_MESSAGE(3, QM_G02_RVAL, "    %13.5e")
QEL_PRINT_MESSAGE(4, QM_G02_MAT_BANNER, " Matrix %s")
QEL_PRINT_MESSAGE(5, QM_G02_THETA_BANNER, "                 I       theta(I)")
QEL_PRINT_MESSAGE(6, QM_G02_BLANK, " \n")
QEL_PRINT_MESSAGE(7, QM_G02_IT_DEV, " Iteration %ld   Deviance = %13.5e\n")
QEL_PRINT_MESSAGE(8, QM_G02_WT_EQU_SING, " Weighted Least-square equations are singular\n")
QEL_PRINT_MESSAGE(9, QM_G02_BETA_ARR, " beta[%3ld] = %13.5e\n")
QEL_PRINT_MESSAGE(10, QM_G02_IT_MON_WT, " ** Iteration monitoring for weights **\n\n")
QEL_PRINT_MESSAGE(11, QM_G02_IT_S, " Iteration  %5ld  max(abs(s(i,j))) = %13.5e\n")
QEL_PRINT_MESSAGE(12, QM_G02_LAB_A, "        A\n")
QEL_PRINT_MESSAGE(13, QM_G02_ROW_LAB, " Row\n")
QEL_PRINT_MESSAGE(14, QM_G02_J, "  %2ld")
QEL_PRINT_MESSAGE(15, QM_G02_A, " %10.2e%c")
QEL_PRINT_MESSAGE(16, QM_G02_IT_MON_THETA, "\n                 ** Iteration monitoring for theta **\n\n")
QEL_PRINT_MESSAGE(17, QM_G02_IT_MON_THETA_LAB1, "  iteration       sigma       j       theta        rs\n\n")
QEL_PRINT_MESSAGE(18, QM_G02_MON_NSJTR, "    %5ld   %13.5e   %3ld  %13.5e  %13.5e\n")
QEL_PRINT_MESSAGE(19, QM_G02_MON_JTR, "                            %3ld  %13.5e  %13.5e\n")
QEL_PRINT_END(20)
