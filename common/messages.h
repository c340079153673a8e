/* Numbers and texts that the setup and the uninstaller share, for their
   code and their resource scripts alike: the exit codes of unattended runs
   and the messages both of them may show. */
#ifndef COMMON_MESSAGES_H
#define COMMON_MESSAGES_H

#include "productfacts.h"

/* An unattended run ends with 0 when done, with EXIT_COMMAND_LINE when its
   command line asked for the list of switches or was not understood (nothing
   was done), and otherwise with the number of the message it would show. */
#define EXIT_COMMAND_LINE      2

/* Both programs' string tables hold these under the same numbers. */
#define IDS_ALREADY_RUNNING    223
#define ALREADY_RUNNING_TEXT   PRODUCT_NAME " Setup is already running."
/* A path the system gives has no form the program can use: characters the
   ANSI code page lacks, and no short name. */
#define IDS_NO_ANSI_FORM       224
/* A product file is in use by a running program; the %s takes a line that
   names the program, when Windows can name it. */
#define IDS_PRODUCT_RUNNING    225
#define PRODUCT_RUNNING_TEXT   PRODUCT_NAME " is running. Close it, then press Retry.%s"

/* A journal of an installation cut off that is left as it is: another
   program holds a file it would put back, it is damaged or reaches beyond
   its run, or someone else could have written it. The %s takes its path. */
#define IDS_JOURNAL_KEPT       226
#define JOURNAL_KEPT_TEXT      "An interrupted installation of " PRODUCT_NAME " could not be finished or undone; its record stays in %s. Close " PRODUCT_NAME " and try again. If this comes back, an administrator may delete that file, which leaves the installation as it is."

/* An installation or removal for all users needs an administrator's
   rights, and Windows was asked for them in vain: nothing was changed. */
#define IDS_ELEVATION_REFUSED  229
#define ELEVATION_REFUSED_TEXT "Only an administrator can change " PRODUCT_NAME " for all users of this computer, and no administrator's rights were given. Nothing was changed."

#endif
