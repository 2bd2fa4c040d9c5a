/*
 * The print messages of chapter G13: one entry per message number, in order,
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
QEL_PRINT_DUMMY(0, " Dummy message for Chapter g13\n")
QEL_PRINT_MESSAGE(1, QM_ITC_S_D, " Iter =%4ld     Residual =%15.6e     Objf =%15.6e\n")
QEL_PRINT_MESSAGE(2, QM_PHI_SER, " \nphi        series %3ld%15.6e\n")
QEL_PRINT_MESSAGE(3, QM_THETA_SER, " theta      series %3ld%15.6e\n")
QEL_PRINT_MESSAGE(4, QM_SPHI_SER, " sphi       series %3ld%15.6e\n")
QEL_PRINT_MESSAGE(5, QM_STHETA_SER, " stheta     series %3ld%15.6e\n")
QEL_PRINT_MESSAGE(6, QM_OMEGA_SI_SER, " omega/si   series %3ld%15.6e\n")
QEL_PRINT_MESSAGE(7, QM_OMEGA_SER, " omega      series %3ld%15.6e\n")
QEL_PRINT_MESSAGE(8, QM_DELTA_SER, " delta      series %3ld%15.6e\n")
QEL_PRINT_MESSAGE(9, QM_CONST_SER, " constant   series %3ld%15.6e\n\n")
QEL_PRINT_MESSAGE(10, QM_PHI, " \nphi                  %15.6e\n")
QEL_PRINT_MESSAGE(11, QM_THETA, " theta                %15.6e\n")
QEL_PRINT_MESSAGE(12, QM_SPHI, " sphi                 %15.6e\n")
QEL_PRINT_MESSAGE(13, QM_STHETA, " stheta               %15.6e\n")
QEL_PRINT_MESSAGE(14, QM_OMEGA_SI, " omega/si             %15.6e\n")
QEL_PRINT_MESSAGE(15, QM_OMEGA, " omega                %15.6e\n")
QEL_PRINT_MESSAGE(16, QM_DELTA_G13, " delta                %15.6e\n")
QEL_PRINT_MESSAGE(17, QM_CONST_G13, " constant             %15.6e\n\n")
QEL_PRINT_MESSAGE(18, QM_REQ_WA, " \n\nThe required minimum dimension of wa is %6ld\n")
QEL_PRINT_MESSAGE(19, QM_REQ_MWA, " \n\nThe required minimum dimension of mwa is %6ld\n")
QEL_PRINT_MESSAGE(20, QM_FUNCT_TITLE, " \nParameters to %s\n____________________\n\n")
QEL_PRINT_MESSAGE(21, QM_NUM_NSERIES, " nseries...................... %3ld\n\n")
QEL_PRINT_MESSAGE(22, QM_CFIXED_G13BEC_VAL, "     cfixed.....................%s\n")
QEL_PRINT_MESSAGE(23, QM_CFIXED_G13BJC_VAL, " cfixed.....................%s\n")
QEL_PRINT_MESSAGE(24, QM_LIKELIHOOD, " criteria.....%s")
QEL_PRINT_MESSAGE(25, QM_G13BEC_ALPHA, " alpha...................%9.2e")
QEL_PRINT_MESSAGE(26, QM_G13BEC_BETA, "     beta....................%9.2e\n")
QEL_PRINT_MESSAGE(27, QM_G13BEC_DELTA, " delta...................%9.2e")
QEL_PRINT_MESSAGE(28, QM_G13BEC_GAMMA, "     gamma...................%9.2e\n")
QEL_PRINT_MESSAGE(29, QM_G13BEC_PRINT_LEVEL, " print_level..%s\n")
QEL_PRINT_MESSAGE(30, QM_G13BEC_OUTFILE, " outfile................ %9s\n\n")
QEL_PRINT_MESSAGE(31, QM_G13BEC_ITER, " \n\nThe number of iterations carried out is %4ld\n\n")
QEL_PRINT_MESSAGE(32, QM_G13BEC_SOLN_TITLE, " The final values of the parameters and their standard deviations are\n\n   i            para[i]                 sd\n")
QEL_PRINT_MESSAGE(33, QM_G13BEC_SOLN, " %4ld%20.6f%20.6f\n")
QEL_PRINT_MESSAGE(34, QM_G13BEC_RESD, " \n\nThe residual sum of squares =  %15.6e\n\n")
QEL_PRINT_MESSAGE(35, QM_G13BEC_FUNCT_VAL, " The objective function =  %15.6e\n\n")
QEL_PRINT_MESSAGE(36, QM_G13BEC_DF, " The degrees of freedom = %8.2f\n")
QEL_PRINT_END(37)
QEL_PRINT_DUMMY(38, " Dummy message for Chapter g12\n")
QEL_PRINT_MESSAGE(39, QM_G12BAZ_IT_DEV, " \nIteration = %ld, Deviance = %13.5e\n")
QEL_PRINT_MESSAGE(40, QM_G12BAZ_BETA, " Beta(%ld) = %13.5e\n")
QEL_PRINT_END(41)
