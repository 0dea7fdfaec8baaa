# For cmake -P scripts of the update tests: write_update_record(RECORD WORK_DIR SOURCE_DIR VERSION)
# writes WORK_DIR/record.json, the test record RECORD with the version VERSION and its relative
# paths made absolute (the copy lives elsewhere). Rewritten only when it changed, so the build
# made from it does not reconfigure every time.
function(write_update_record record_file work_dir source_dir version)
  file(READ "${record_file}" record)
  get_filename_component(record_dir "${record_file}" DIRECTORY)
  string(JSON record SET "${record}" version "\"${version}\"")
  string(JSON certificate GET "${record}" testCertificate)
  get_filename_component(certificate "${certificate}" ABSOLUTE BASE_DIR "${record_dir}")
  string(JSON record SET "${record}" testCertificate "\"${certificate}\"")
  string(JSON record SET "${record}" frontendDist "\"${source_dir}/ui\"")
  file(MAKE_DIRECTORY "${work_dir}")
  file(WRITE "${work_dir}/record.json.new" "${record}\n")
  file(COPY_FILE "${work_dir}/record.json.new" "${work_dir}/record.json" ONLY_IF_DIFFERENT)
  file(REMOVE "${work_dir}/record.json.new")
endfunction()
