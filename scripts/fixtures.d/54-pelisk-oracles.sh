# Pictures the main program must show for the streams every kind of splitter
# and decoder opens: the MD5 of each picture as FFmpeg decodes it, for the
# fixtures other recipes make without one (MPEG-2 in a programme stream,
# MPEG-4 Part 2 in MP4 and as an elementary stream).

for f in ps_mp2.vob mp4_mpeg4_aac.mp4 es_mpeg4.m4v; do
  oracle_framemd5 $f yuv420p
done
