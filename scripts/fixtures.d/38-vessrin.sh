# Streams for the decoder-buffer analyser: H.264 with a NAL HRD (constant
# and variable rate, access unit delimiters, a buffering period every 25
# pictures) as elementary stream, MP4 and transport stream, and MPEG-2 video
# with vbv_delay set (constant rate) and 0xFFFF (quantiser-driven). Each
# elementary stream has its packet list and its header trace as oracles.

video_oracles() { oracle_packets "$1"; oracle_streams "$1"; }

P420="-pix_fmt yuv420p"
# -bufsize is in bits; without a rate x264 writes no HRD at all.
HRD="-maxrate 1M -bufsize 1M"

$FF $V -t 4 $P420 -c:v libx264 -g 25 -b:v 1M $HRD -x264-params nal-hrd=cbr:aud=1 $BX -f h264 es_h264_cbr_hrd.264
$FF $V -t 4 $P420 -c:v libx264 -g 25 $HRD -x264-params nal-hrd=vbr:aud=1 $BX -f h264 es_h264_vbr_hrd.264
for rate in cbr vbr; do
  es=es_h264_${rate}_hrd.264
  video_oracles $es
  oracle_trace $es
  $FF -r 25 -i $es -c copy $BX -f mp4 mp4_h264_${rate}_hrd.mp4
  $FF -i mp4_h264_${rate}_hrd.mp4 -c copy $BX -f mpegts ts_h264_${rate}_hrd.ts
  video_oracles mp4_h264_${rate}_hrd.mp4
  video_oracles ts_h264_${rate}_hrd.ts
done

# vbv_delay is written when the rate is constant; -q:v leaves it 0xFFFF.
$FF $V -t 2 $P420 -c:v mpeg2video -b:v 2M -minrate 2M -maxrate 2M -bufsize 1000000 $BX -f mpeg2video ves_mpeg2_cbr_vbv.m2v
$FF $V -t 2 $P420 -c:v mpeg2video -q:v 5 $BX -f mpeg2video ves_mpeg2_vbr_q5.m2v
for es in ves_mpeg2_cbr_vbv.m2v ves_mpeg2_vbr_q5.m2v; do
  video_oracles $es
  oracle_trace $es
done
