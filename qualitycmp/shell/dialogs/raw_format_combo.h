#pragma once
// The raw formats in a combo: each item shows the planes' order and holds
// the stored name as its data.

class QComboBox;

void AddRawFormats(QComboBox* combo);
