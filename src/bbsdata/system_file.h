// SYSDAT1.DAT: opened and closed around every use; its record stays in
// systemFile.record (the export takes the sysop name from there).
#pragma once

// Ends the run with "Possibly Corrupted Data File: %s" when the file holds
// less than one whole record.
void readSystemRecord();
void writeSystemRecord();
