/*
 * Makes the HTTP uploader, the only kind this factory creates.
 */
#include "upload/Uploader.h"

#include "upload/HttpUploader.h"

namespace upload {

std::unique_ptr<Uploader> Uploader::CreateUploader() {
  return std::make_unique<HttpUploader>();
}

}  // namespace upload
