# Elementary streams at rates whose picture period is no whole number of
# 100 ns units (24000/1001, 24, 60000/1001 Hz, and 15000/1001 Hz, which
# MPEG-2 codes as frame_rate_code 4 with frame_rate_extension_d 1): read
# without an index, their pictures are timed by the period, and FFmpeg's
# times (FILE.pictures.csv) show whether a late picture has drifted.
# FFmpeg's unofficial 15 Hz (-strict unofficial) is frame_rate_code 13,
# which its decoder reads as 15 Hz.
# QCIF, 2 s (1 s at 59.94 Hz), scrolled so every picture differs.
S="scroll=h=0.013:v=0.007"
make() {  # FILE RATE SECONDS CODEC FORMAT [ENCODER OPTIONS]
  $FF -f lavfi -i "testsrc2=size=176x144:rate=$2:d=$3,$S" -pix_fmt yuv420p -c:v "$4" ${6:-} -bf 2 -q:v 12 -g 12 \
    $BX -f "$5" "$1"
  probe_csv frame pict_type,key_frame,best_effort_timestamp,best_effort_timestamp_time,pts,pkt_dts,pkt_pos,interlaced_frame \
    "$1" -select_streams v >"$1.pictures.csv"
}
make ves_mpeg2_23976.m2v 24000/1001 2 mpeg2video mpeg2video
make ves_mpeg1_24.m1v 24 2 mpeg1video mpeg1video
make ves_mpeg2_5994.m2v 60000/1001 1 mpeg2video mpeg2video
make ves_mpeg2_14985.m2v 15000/1001 2 mpeg2video mpeg2video
make ves_mpeg2_15_code13.m2v 15 2 mpeg2video mpeg2video "-strict unofficial"
# H.264 at 30000/1001 Hz (VUI time_scale 60000, num_units_in_tick 1001).
# FFmpeg gives raw H.264 pictures no times: the decoder's display order
# (coded_picture_number) is the oracle, the times are the stream's clock.
f=es_h264_2997.264
$FF -f lavfi -i "testsrc2=size=176x144:rate=30000/1001:d=2,$S" -pix_fmt yuv420p -c:v libx264 -bf 2 -g 24 $BX -f h264 $f
oracle_frames $f
