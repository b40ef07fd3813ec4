#pragma once
// Makes the decoder's Settings and About pages known to the property frame.

void RegisterDecoderPropertyPages();
