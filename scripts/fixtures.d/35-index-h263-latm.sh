# The picture indexer's H.263 streams (picture clocks, the temporal-reference
# wrap) and AAC in LATM/LOAS.

video_oracles() { oracle_packets "$1"; oracle_streams "$1"; oracle_frames "$1"; }

# Baseline H.263 at QCIF and the standard clock of 30000/1001: PTYPE
# pictures only. 320 pictures run the 8-bit temporal reference round once.
$FF -f lavfi -i testsrc2=size=176x144:rate=30000/1001 -frames:v 320 -pix_fmt yuv420p -c:v h263 -g 30 \
  -qscale:v 31 $BX -f h263 es_h263_qcif_wrap.263
# H.263+ at 25 pictures/s: a custom picture clock of 1000 × 72.
$FF -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 30 -pix_fmt yuv420p -c:v h263p -g 12 -qscale:v 20 \
  $BX -f h263 es_h263p_pcf25.263
# H.263+ at 24000/1001: the clock 1001 × 75 (417,083 per picture). The
# baseline encoder silently keeps 29.97 here.
$FF -f lavfi -i testsrc2=size=176x144:rate=24000/1001 -frames:v 30 -pix_fmt yuv420p -c:v h263p -g 12 \
  -qscale:v 20 $BX -f h263 es_h263p_pcf1001.263
for f in es_h263_qcif_wrap.263 es_h263p_pcf25.263 es_h263p_pcf1001.263; do video_oracles $f; done

# AAC in LOAS/LATM alone: an audio-only file.
$FF $A -t 1 -c:a aac $BX -f latm a_aac.latm
oracle_packets a_aac.latm
oracle_streams a_aac.latm
# H.264 with LATM audio in a transport stream (stream type 0x11).
$FF -f lavfi -i testsrc2=size=176x144:rate=25 $A -t 1 -pix_fmt yuv420p -c:v libx264 -g 12 -bf 2 -c:a aac \
  -mpegts_flags latm $BX -f mpegts ts_h264_latm.ts
video_oracles ts_h264_latm.ts
