# The MPEG demultiplexer's oracles: FILE.video.md5, the MD5 of the first
# video stream's bytes as FFmpeg copies them out (the PES payloads, in file
# order), for every multiplex and elementary video stream it reads.

for f in ts_h264_aac.ts ts_h264_slices_hrd.ts ts_mpeg2_ac3.ts ts_mpeg2_ac3_system_b.ts ts_mpeg2_mp2.ts \
         ts_mpeg2_mp2_late_audio.ts ts_mpeg2_mp2_spliced.ts ts_mpeg4_aac.ts ts_pcrgap.ts ts_two_programs.ts m2ts_h264_ac3.m2ts \
         ps_ac3.vob ps_ac3_lpcm.vob ps_h264.vob ps_mp2.vob ps_mp2_late_audio.vob ps_two_video.mpg sys_mpeg1.mpg \
         ves_mpeg1.m1v ves_mpeg2.m2v ves_mpeg2_422.m2v ves_mpeg2_closed_gop.m2v ves_mpeg2_interlaced.m2v \
         ves_mpeg2_matrices.m2v es_h264.264 es_h264_interlaced.264 es_h264_open_gop.264 es_h264_pyramid.264 \
         es_mpeg4.m4v; do
  oracle_video_md5 "$f"
done
