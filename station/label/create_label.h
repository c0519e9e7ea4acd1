// CreateLabel: fills the current product's label template from a label record, writes
// the label to the print file Result/print.txt of the station folder and prints it on the
// label printer (the "LabelPrinter" key of the "Common" section, see label_printer.h).
#pragma once

#include "label_record.h"

#include <string>

// The template of a product: config/<product>/label_<product>.txt in the station folder.
std::string LabelTemplatePath(const std::string& product);

// The print file: Result/print.txt in the station folder.
std::string PrintFilePath();

// Fills the template of the record's product with the record and today's date, replaces
// the print file with the label (waiting 1.0 s before closing it) and prints it. 1 when
// the printer took the label; 0 after a failure, which has been shown to the operator in
// one of the label's three boxes (Box::Label… of operator_texts.h): the template cannot be
// opened or read, is too long, or its label would be; the print file cannot be written;
// the printer refused the label. Without a template no print file is written.
int CreateLabel(LabelRecord record);
