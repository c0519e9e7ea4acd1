// Setting up a product by command (MEID --new-product NAME --from PRODUCT): the folder of
// an existing product copied under the new name, its files and its section renamed, and
// the copy checked as MEID --check checks a product.
#pragma once

#include <string>

// Copies config/<from>/ of programDir to config/<name>/: every file, those named after the
// product ("<from>_system.ini", "<from>_config.txt", "label_<from>.txt") under the new
// name, and in the system settings file the section [<from>] renamed [<name>]. The copy is
// made in a hidden folder beside it and renamed into place whole, so a failure leaves no
// half product. Refuses (on standard error, result 1) a name that cannot name a product
// folder, a product that does not exist and a name that exists already. Then prints the
// problems of the copy; the result is 0 only when it was made and has none.
int NewProduct(const std::string& programDir, const std::string& name, const std::string& from);
