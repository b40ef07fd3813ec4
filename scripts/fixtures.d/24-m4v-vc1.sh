# MPEG-4 Part 2 streams the base set lacks. Runs in testdata/ (see
# scripts/make-fixtures for the contract); the files are listed in
# testdata/README.md.

# quant_type 1 (MPEG quantisation) with both matrices loaded in every VOL:
# 64 values each, intra 8…71, inter 16…79.
$FF $V -t 2 -pix_fmt yuv420p -c:v mpeg4 -g 12 -bf 2 -mpeg_quant 1 \
  -intra_matrix "$(seq -s, 8 71)" -inter_matrix "$(seq -s, 16 79)" $BX -f m4v es_mpeg4_mpeg_quant.m4v
oracle_packets es_mpeg4_mpeg_quant.m4v
oracle_streams es_mpeg4_mpeg_quant.m4v
oracle_frames es_mpeg4_mpeg_quant.m4v
